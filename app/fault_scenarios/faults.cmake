# Fault scenarios: the real program on a virtual display against the simulated
# controller with one fault switched on each (fault_scenario.sh), and a few
# cycles of upload, edit, save and Query > Events (repeat_scenario.sh; the
# long run of 100,000 log lines is scripts/long_run.sh, run by hand).
if(MIVRA_BUILD_TESTS)
  set(mivra_fault_scenarios silent cut noise reports reports_paced hangup gone permission
      log_not_writable read_only_folder read_only_folder_upload dev_full)
  foreach(scenario IN LISTS mivra_fault_scenarios)
    add_test(NAME fault_${scenario}
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fault_scenario.sh ${scenario}
        $<TARGET_FILE:mivra> $<TARGET_FILE:cp290-sim>)
  endforeach()
  add_test(NAME fault_repeat
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/repeat_scenario.sh $<TARGET_FILE:mivra> $<TARGET_FILE:cp290-sim> 3)
  list(TRANSFORM mivra_fault_scenarios PREPEND fault_)
  # A scenario that cannot be arranged for the user running it exits with 77
  # after saying why (scenario_lib.sh, skip).
  set_tests_properties(${mivra_fault_scenarios} fault_repeat PROPERTIES TIMEOUT 90 SKIP_RETURN_CODE 77
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/.ci/lsan.supp")
endif()
