# The clipboard history with huge entries: bench_panels [SIZE_MB] [DIR]
if(TARGET velkor_app)
  add_executable(bench_panels ${CMAKE_CURRENT_LIST_DIR}/bench_panels.cpp)
  target_link_libraries(bench_panels PRIVATE velkor_app)
  target_compile_definitions(bench_panels PRIVATE
    VELKOR_GEN_LARGE="${CMAKE_SOURCE_DIR}/../shared/bench/gen_large.py")
  target_precompile_headers(bench_panels REUSE_FROM velkor_platform)
endif()
