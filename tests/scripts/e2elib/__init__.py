"""The end-to-end tests' parts (e2e.py is the entry point), from the bottom up:

    common.py     Failure, Skip, note, the programs' names, the time limits
    gamelog.py    the log lines of a good start-up and shut-down, and of the fatal path
    catalogue.py  the files of Data/ and their messages, read from the game's catalogue
    pictures.py   the pictures of Data/ in screen colours, comparing pictures
    board.py      reading the battle board and finding the cursor on a screenshot
    pages.py      checks of whole screens: loading, title, credits, panels, the board view
    display.py    an Xvfb server of a test's own: key events and screenshots
    screen.py     a run's window and keys: waiting for the screen, presses held until they act
    sound.py      a run's sound: the mixer's output through SDL's disk driver, its loudness
    run.py        one run of a program: environment, start and stop, its log and its end
    scenario.py   the Scenario (work directory, servers, runs) and steps many scenarios take
    scenarios/    the scenarios, one module per group, and the table of them by name"""
