# The games, one record each, in the order of the launcher's list. Everything that lists the games is
# made from here at configure time (gamekit_write_game_lists below): the launcher's table
# (build/games/games.h), the desktop entries, the collection's metainfo, the pages' list, and
# build/games.json for the scripts and tests. A game is added here and as its folder of the same name,
# with its tests/scripts.json: the keys, texts and goals the scripts, tests and speed table drive and
# judge it by (tools/game_scripts.py describes its parts).
#
#   gamekit_game(NAME
#       DESCRIPTION text  one line, the launcher's, also the menu entry's, the page list's and the manual's
#       KIT kit           the kit's build it links: gamekit, or gamekit_direct (drawing on the game's thread)
#       CATEGORY name     its desktop menu category besides Game
#       KEYWORDS words... its desktop entry's keywords
#       DATA_FOLDER name  the folder beside its working folder its data files go into (in run/, under
#                         share/gamekit-games/ of an install, under /data/ of its page)
#       DATA files...)    its data files, under its source folder
#
# The keys are not here: each game's --help gives its own, in its language, and its manual page is made
# from that text; the README's tables translate them.

gamekit_game(blokaz3d
    DESCRIPTION "blocks falling into a 3D pit: fill whole planes"
    KIT gamekit
    CATEGORY BlocksGame
    KEYWORDS puzzle blocks 3D cubes
    DATA_FOLDER blokaz3d
    DATA data/Blokaz3D.bmp)

# It opens "..\project\NAME.bmp" from its working folder, so its pictures go into a sibling folder.
gamekit_game(hivegrid
    DESCRIPTION "hidden bees on a board of hexagons"
    KIT gamekit
    CATEGORY LogicGame
    KEYWORDS logic bees hexagons mines
    DATA_FOLDER project
    DATA data/titel.bmp data/bee4.bmp data/bee4bis.bmp data/bee4tris.bmp)

gamekit_game(armorclash
    DESCRIPTION "a wire-frame tank battle against five enemies"
    KIT gamekit
    CATEGORY ActionGame
    KEYWORDS tanks battle shooter wire-frame)

gamekit_game(discdrop
    DESCRIPTION "four in a row, against a friend or the computer"
    KIT gamekit_direct
    CATEGORY BoardGame
    KEYWORDS board "four in a row" "two players")

gamekit_game(skyraid
    DESCRIPTION "a side-view plane raid, then a bunker to bomb"
    KIT gamekit
    CATEGORY ArcadeGame
    KEYWORDS planes shooter biplane bombs
    DATA_FOLDER skyraid
    DATA data/Trompa.wav data/Thx.wav data/boom.wav)
