# The probe that times a program's start to its first painted window on the X
# display and reads its peak memory (scripts/perf.sh).
find_package(X11 REQUIRED)
add_executable(window_start_probe ${CMAKE_CURRENT_LIST_DIR}/window_start_probe.cpp)
target_link_libraries(window_start_probe PRIVATE X11::X11 mivra_warnings)
