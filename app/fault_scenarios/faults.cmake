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
  # The window program beside mivractl and its monitor.
  add_test(NAME fault_shared_port
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fault_scenario.sh shared_port
      $<TARGET_FILE:mivra> $<TARGET_FILE:cp290-sim> $<TARGET_FILE:mivractl>)
  list(APPEND mivra_fault_scenarios shared_port)
  # The window program through ser2net and socat; skips without them.
  add_test(NAME fault_remote
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fault_scenario.sh remote
      $<TARGET_FILE:mivra> $<TARGET_FILE:cp290-sim>)
  set_tests_properties(fault_remote PROPERTIES SKIP_RETURN_CODE 77)
  list(APPEND mivra_fault_scenarios remote)
  add_test(NAME fault_repeat
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/repeat_scenario.sh $<TARGET_FILE:mivra> $<TARGET_FILE:cp290-sim> 3)
  list(TRANSFORM mivra_fault_scenarios PREPEND fault_)
  set_tests_properties(${mivra_fault_scenarios} fault_repeat PROPERTIES TIMEOUT 90
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/.ci/lsan.supp")
endif()
