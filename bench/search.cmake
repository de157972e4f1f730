# Search speed on a large document: bench_search <file.rtf>
add_executable(bench_search ${CMAKE_CURRENT_LIST_DIR}/bench_search.cpp)
target_link_libraries(bench_search PRIVATE velkor_search)
target_precompile_headers(bench_search REUSE_FROM velkor_platform)
