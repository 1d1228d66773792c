# The upload takes a reply only when it starts as every reply does.
target_link_libraries(mivra_schedule PUBLIC mivra_reply_decoding)
