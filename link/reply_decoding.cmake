# The reply decoding: pure texts from the bytes of a reply, which the query
# handlers report and the fuzz targets feed with any bytes.
add_library(mivra_reply_decoding STATIC ${CMAKE_CURRENT_LIST_DIR}/reply_decoding.cpp)
target_link_libraries(mivra_reply_decoding PUBLIC mivra_link mivra_log_lines PRIVATE mivra_warnings)
target_link_libraries(mivra_queries PUBLIC mivra_reply_decoding)

if(MIVRA_BUILD_TESTS)
  mivra_add_test(reply_decoding_test SOURCES reply_decoding_test.cpp
    LIBS mivra_reply_decoding mivra_schedule_records)
endif()
