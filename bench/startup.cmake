velkgen_bench(startup_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp LIBS velk_game1_scene velk_tool_scene velk_tool_hnm velk_codec
                                    velk_tool_spr velk_tool_tga)
if(TARGET startup_bench)
    add_dependencies(startup_bench tolvaren2)
    target_compile_definitions(startup_bench PRIVATE TOLVAREN2_PROGRAM="$<TARGET_FILE:tolvaren2>")
endif()
