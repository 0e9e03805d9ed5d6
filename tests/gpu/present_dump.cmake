# bb-present-dump (present_dump.cpp): a line per observable result of
# presenting, which present_check.sh compares between two commits. Kept in a
# file of its own so that the check can add it to an older tree.
add_executable(bb-present-dump ${CMAKE_CURRENT_LIST_DIR}/present_dump.cpp)
target_link_libraries(bb-present-dump PRIVATE platform platform_testing shell_and_scene assets
                                              PkgConfig::SDL2)
