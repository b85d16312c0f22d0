# What the install adds for a desktop and a Debian system, and the package itself: a manual page a
# program, the games' menu icons, the collection's metainfo, the package's copyright and changelog,
# and the CPack settings of the .deb (tools/package.sh builds it; cpack -G DEB in any build tree).

# The package's version is the kit's, which recordings carry too.
file(STRINGS ${PROJECT_SOURCE_DIR}/gamekit/internal/session.h kit_version_line REGEX "KIT_VERSION = \"")
string(REGEX REPLACE ".*KIT_VERSION = \"([^\"]+)\".*" "\\1" GAMEKIT_VERSION "${kit_version_line}")
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^gamekit-games \\(${GAMEKIT_VERSION}\\) ")
    message(FATAL_ERROR "launcher/changelog has no entry for version ${GAMEKIT_VERSION} at its top")
endif()

find_program(GZIP gzip REQUIRED)

# Manual pages, section 6, each from the program's own --help text.
set(PACKAGE_MAN_DIR ${CMAKE_CURRENT_BINARY_DIR}/man)
set(PACKAGE_gamekit-games_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/Main.cpp)
set(PACKAGE_gamekit-games_SUMMARY "a list of five keyboard games that starts the one chosen")
set(PACKAGE_gamekit-games_SEE_ALSO "${GAMEKIT_GAMES}")
# The launcher prints the names of the games after its USAGE text.
list(JOIN GAMEKIT_GAMES " " names)
set(PACKAGE_gamekit-games_HELP_END "-DHELP_END=Games: ${names}")
foreach(game IN LISTS GAMEKIT_GAMES)
    set(PACKAGE_${game}_SOURCE ${PROJECT_SOURCE_DIR}/${game}/Main.cpp)
    set(PACKAGE_${game}_SUMMARY "${GAME_${game}_DESCRIPTION}")
    set(PACKAGE_${game}_SEE_ALSO gamekit-games)
endforeach()
set(manual_pages "")
foreach(program IN ITEMS gamekit-games ${GAMEKIT_GAMES})
    set(page ${PACKAGE_MAN_DIR}/${program}.6.gz)
    string(REPLACE ";" "," see_also "${PACKAGE_${program}_SEE_ALSO}")
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGE_MAN_DIR}
        COMMAND ${CMAKE_COMMAND} -DSOURCE=${PACKAGE_${program}_SOURCE} -DNAME=${program}
                "-DSUMMARY=${PACKAGE_${program}_SUMMARY}" -DVERSION=${GAMEKIT_VERSION} -DSEE_ALSO=${see_also}
                ${PACKAGE_${program}_HELP_END}
                -DOUTPUT=${page} -DGZIP=${GZIP} -P ${CMAKE_CURRENT_SOURCE_DIR}/make_manpage.cmake
        DEPENDS ${PACKAGE_${program}_SOURCE} ${CMAKE_CURRENT_SOURCE_DIR}/make_manpage.cmake
        VERBATIM)
    list(APPEND manual_pages ${page})
endforeach()
add_custom_target(launcher_manual_pages ALL DEPENDS ${manual_pages})
install(FILES ${manual_pages} DESTINATION share/man/man6)

# Icons, drawn at build time by a generator of ours, into the hicolor theme the entries name them from.
add_executable(make_icons ${PROJECT_SOURCE_DIR}/tools/make_icons.cpp)
target_link_libraries(make_icons PRIVATE PNG::PNG)
# A tool the build runs, so never under a sanitizer: ThreadSanitizer's start needs setarch -R on some
# kernels, and the others would only slow the drawing down.
target_compile_options(make_icons PRIVATE -fno-sanitize=all)
target_link_options(make_icons PRIVATE -fno-sanitize=all)
set(PACKAGE_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(icons "")
foreach(size IN ITEMS 48 64 128 256)
    foreach(game IN LISTS GAMEKIT_GAMES)
        list(APPEND icons ${PACKAGE_ICON_DIR}/${size}x${size}/apps/gamekit-games-${game}.png)
    endforeach()
endforeach()
add_custom_command(OUTPUT ${icons} COMMAND make_icons ${PACKAGE_ICON_DIR} ${GAMEKIT_GAMES} DEPENDS make_icons VERBATIM)
add_custom_target(launcher_icons ALL DEPENDS ${icons})
install(DIRECTORY ${PACKAGE_ICON_DIR}/ DESTINATION share/icons/hicolor)

set(METAINFO_GAMES "")
set(METAINFO_LAUNCHABLES "")
set(METAINFO_BINARIES "")
foreach(game IN LISTS GAMEKIT_GAMES)
    string(APPEND METAINFO_GAMES "      <li>${game}: ${GAME_${game}_DESCRIPTION}</li>\n")
    string(APPEND METAINFO_LAUNCHABLES "  <launchable type=\"desktop-id\">gamekit-games-${game}.desktop</launchable>\n")
    string(APPEND METAINFO_BINARIES "    <binary>${game}</binary>\n")
endforeach()
configure_file(gamekit-games.metainfo.xml.in ${CMAKE_CURRENT_BINARY_DIR}/gamekit-games.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/gamekit-games.metainfo.xml DESTINATION share/metainfo
        RENAME example.gamekit_games.collection.metainfo.xml)

set(PACKAGE_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${PACKAGE_CHANGELOG}
    COMMAND ${GZIP} -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/changelog > ${PACKAGE_CHANGELOG}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/changelog)
add_custom_target(launcher_changelog ALL DEPENDS ${PACKAGE_CHANGELOG})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/copyright ${PACKAGE_CHANGELOG} DESTINATION share/doc/gamekit-games)

# The .deb: installed under /usr, where the launcher finds share/gamekit-games beside its bin/.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gamekit-games)
set(CPACK_PACKAGE_VERSION ${GAMEKIT_VERSION})
set(CPACK_PACKAGE_CONTACT "Seed 67ad941f maintainers <maintainers@users.noreply.c-seed-67ad941f.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "five keyboard games for the terminal, with graphics windows")
# The games one a line, indented, so that they show as a list.
set(games "")
foreach(game IN LISTS GAMEKIT_GAMES)
    string(APPEND games " - ${game}: ${GAME_${game}_DESCRIPTION}\n")
endforeach()
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Five small games, each its own program started from a terminal, which
carries the keys and messages, while a window beside it shows the picture:
${games}The launcher gamekit-games lists them; each game has its own menu entry too.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The desktop entries name the launcher by its installed path: the install runs with the real prefix
# into a staging root, not with the staging folder as its prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
include(CPack)
