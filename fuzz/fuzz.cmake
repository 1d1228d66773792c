# libFuzzer targets for everything that reads bytes from outside: the
# controller's replies, timer files, the settings profile, and the stream the
# simulated controller parses. Built only by the `fuzz` preset (clang), whose
# flags instrument every library these targets link; scripts/fuzz.sh runs them.
option(MIVRA_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(MIVRA_FUZZ)
  function(mivra_add_fuzzer name source)
    add_executable(${name} ${PROJECT_SOURCE_DIR}/${source})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARGN} mivra_warnings)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endfunction()

  mivra_add_fuzzer(reply_decoding_fuzz link/reply_decoding_fuzz.cpp
    mivra_reply_decoding mivra_schedule_records)
  mivra_add_fuzzer(events_reply_fuzz schedule/events_reply_fuzz.cpp mivra_schedule_records)
  mivra_add_fuzzer(timer_file_fuzz schedule/timer_file_records_fuzz.cpp mivra_schedule_records)
  mivra_add_fuzzer(profile_fuzz settings/pm_profile_fuzz.cpp mivra_profile)
  mivra_add_fuzzer(frame_parser_fuzz tools/cp290_frame_parser_fuzz.cpp cp290_frame_parser)
  add_custom_target(fuzzers DEPENDS reply_decoding_fuzz events_reply_fuzz timer_file_fuzz
    profile_fuzz frame_parser_fuzz)
endif()
