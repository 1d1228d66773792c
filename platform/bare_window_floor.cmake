# The bare Qt window that the program's start-up time and memory are measured
# against (scripts/perf.sh).
add_executable(bare_window_floor ${CMAKE_CURRENT_LIST_DIR}/bare_window_floor.cpp)
target_link_libraries(bare_window_floor PRIVATE Qt6::Widgets mivra_warnings)
