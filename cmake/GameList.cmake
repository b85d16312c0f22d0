# Reads the manifest of the games (games.cmake) and writes the lists made from it. After
# include(cmake/GameList.cmake): GAMEKIT_GAMES holds the names in order, and GAME_<name>_DESCRIPTION,
# _KIT, _CATEGORY, _KEYWORDS, _DATA_FOLDER and _DATA (absolute paths) each game's record.

# One record of the manifest; its fields are checked here, so a mistake stops the configure with a
# message instead of a broken list, page or desktop entry.
macro(gamekit_game name)
    cmake_parse_arguments(record "" "DESCRIPTION;KIT;CATEGORY;DATA_FOLDER" "KEYWORDS;DATA" ${ARGN})
    set(where "games.cmake, ${name}")
    if(NOT "${name}" MATCHES "^[a-z][a-z0-9_]*$")
        message(FATAL_ERROR "games.cmake: \"${name}\" is no game's name (lower-case letters and digits)")
    endif()
    if("${name}" IN_LIST GAMEKIT_GAMES)
        message(FATAL_ERROR "${where}: the game is named twice")
    endif()
    if(record_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "${where}: unknown fields ${record_UNPARSED_ARGUMENTS}")
    endif()
    # The description goes into C++, JSON, XML, HTML and desktop entries as it is.
    if(NOT record_DESCRIPTION OR record_DESCRIPTION MATCHES "[\"\\\\<>&;\n]")
        message(FATAL_ERROR "${where}: DESCRIPTION must be one line without \" \\ < > & or ;")
    endif()
    if(NOT record_KIT MATCHES "^(gamekit|gamekit_direct)$")
        message(FATAL_ERROR "${where}: KIT must be gamekit or gamekit_direct, not \"${record_KIT}\"")
    endif()
    if(NOT record_CATEGORY MATCHES "^[A-Za-z]+$")
        message(FATAL_ERROR "${where}: CATEGORY must be one desktop category, not \"${record_CATEGORY}\"")
    endif()
    if(NOT record_KEYWORDS OR record_KEYWORDS MATCHES "[\"\\\\<>&\n]")
        message(FATAL_ERROR "${where}: KEYWORDS must be words without \" \\ < > or &")
    endif()
    if(record_DATA AND NOT record_DATA_FOLDER MATCHES "^[a-z][a-z0-9_]*$")
        message(FATAL_ERROR "${where}: DATA needs a DATA_FOLDER (lower-case letters and digits)")
    endif()
    if(record_DATA_FOLDER AND NOT record_DATA)
        message(FATAL_ERROR "${where}: a DATA_FOLDER without DATA")
    endif()
    list(TRANSFORM record_DATA PREPEND ${PROJECT_SOURCE_DIR}/${name}/)
    foreach(file IN LISTS record_DATA)
        if(NOT EXISTS ${file} OR IS_DIRECTORY ${file})
            message(FATAL_ERROR "${where}: no data file ${file}")
        endif()
    endforeach()
    list(APPEND GAMEKIT_GAMES ${name})
    foreach(field IN ITEMS DESCRIPTION KIT CATEGORY KEYWORDS DATA_FOLDER DATA)
        set(GAME_${name}_${field} "${record_${field}}")
    endforeach()
endmacro()

set(GAMEKIT_GAMES "")
include(${PROJECT_SOURCE_DIR}/games.cmake)
if(NOT GAMEKIT_GAMES)
    message(FATAL_ERROR "games.cmake names no game")
endif()

# The launcher's table (build/games/games.h) and build/games.json, the list the scripts and tests read.
string(CONCAT header "// Made from games.cmake at configure time: the launcher's list of the games.\n#pragma once\n\n"
              "#include \"launcher/Launcher.h\"\n\nnamespace Launcher::Manifest {\n\n")
set(table "")
set(json "[\n")
set(separator "")
foreach(game IN LISTS GAMEKIT_GAMES)
    set(folders "{}")
    if(GAME_${game}_DATA_FOLDER)
        string(APPEND header "inline constexpr std::array<std::string_view, 1> DATA_${game} = "
                             "{\"${GAME_${game}_DATA_FOLDER}\"};\n")
        set(folders DATA_${game})
    endif()
    string(APPEND table "    Game{\"${game}\", \"${GAME_${game}_DESCRIPTION}\", ${folders}},\n")

    set(files "")
    foreach(file IN LISTS GAME_${game}_DATA)
        file(RELATIVE_PATH file ${PROJECT_SOURCE_DIR} ${file})
        list(APPEND files "\"${file}\"")
    endforeach()
    list(JOIN files ", " files)
    string(REPLACE ";" "\", \"" keywords "${GAME_${game}_KEYWORDS}")
    string(APPEND json "${separator}  {\"name\": \"${game}\",\n   \"description\": \"${GAME_${game}_DESCRIPTION}\",\n"
                       "   \"kit\": \"${GAME_${game}_KIT}\", \"category\": \"${GAME_${game}_CATEGORY}\", "
                       "\"keywords\": [\"${keywords}\"],\n"
                       "   \"data_folder\": \"${GAME_${game}_DATA_FOLDER}\", \"data\": [${files}]}")
    set(separator ",\n")
endforeach()
string(APPEND header "\ninline constexpr std::array GAMES = {\n${table}};\n\n} // namespace Launcher::Manifest\n")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/games/games.h CONTENT "${header}" @ONLY)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/games.json CONTENT "${json}\n]\n" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/games.cmake)

# A game's working folder under run/, with its data files in their folder beside it, made whenever
# the program is built; called in the game's own CMakeLists.txt, after the program's libraries.
function(gamekit_run_folder game)
    get_target_property(links ${game} LINK_LIBRARIES)
    if(NOT GAME_${game}_KIT IN_LIST links)
        message(FATAL_ERROR "${game} does not link ${GAME_${game}_KIT}, the kit games.cmake gives it")
    endif()
    set(folder ${GAMEKIT_RUN_DIR}/${GAME_${game}_DATA_FOLDER})
    set(copy "")
    if(GAME_${game}_DATA)
        set(copy COMMAND ${CMAKE_COMMAND} -E copy_if_different ${GAME_${game}_DATA} ${folder}/)
    endif()
    add_custom_command(TARGET ${game} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory ${GAMEKIT_RUN_DIR}/${game} ${folder} ${copy}
        VERBATIM)
endfunction()
