# velk_world1 on descriptions with a broken reference: every broken use is named on stderr by its file (as
# the folder was given) and line, in the form editors jump to, and the exit code is 1.
#   cmake -DTOOL=velk_world1 -DFOLDER=scratch -P world1_refused.cmake
file(REMOVE_RECURSE ${FOLDER})
file(WRITE ${FOLDER}/data/world.txt "scene A.wam a.wam.txt\n")
file(WRITE ${FOLDER}/data/a.wam.txt "lieu COUR 1\nvue tv0002.hnm 2 0 0 0\nvue tv0003.hnm 2 0 0 0\nend\n")
execute_process(COMMAND ${TOOL} data out WORKING_DIRECTORY ${FOLDER} RESULT_VARIABLE code ERROR_VARIABLE said)
if(NOT code EQUAL 1)
    message(FATAL_ERROR "exit code ${code}, not 1: ${said}")
endif()
string(FIND "${said}" "data/a.wam.txt:3: error: view tv0003.hnm is numbered 2, as view tv0002.hnm at a.wam.txt:2: " at)
if(NOT at EQUAL 0)
    message(FATAL_ERROR "stderr does not start with the duplicated view's line:\n${said}")
endif()
string(FIND "${said}" "data/a.wam.txt:2: error: the panorama of view 2, tv0002.hnm, is on no disc" at)
if(at EQUAL -1)
    message(FATAL_ERROR "stderr does not name every broken use at once:\n${said}")
endif()
