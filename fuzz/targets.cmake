# Every libFuzzer target: its folder under fuzz/ (holding <name>_entry.cpp and corpus/), its
# entry function in vorlu::fuzz, and the libraries it feeds. Read by fuzz/CMakeLists.txt for
# the fuzz build and by tests/fuzz_replay for the corpus replay of the normal build, which
# each define vorlu_fuzz_target() before including this file.
vorlu_fuzz_target(http_request ENTRY httpRequestEntry LIBS Qt6::Core
  SOURCES "${CMAKE_SOURCE_DIR}/tests/support/test_http_server_parser.cpp"
  INCLUDES "${CMAKE_SOURCE_DIR}/tests/support")
vorlu_fuzz_target(hls_request_head ENTRY hlsRequestHeadEntry LIBS vorlu_proxy)
vorlu_fuzz_target(upstream_answer ENTRY upstreamAnswerEntry LIBS vorlu_proxy)
vorlu_fuzz_target(hls_playlist ENTRY hlsPlaylistEntry LIBS vorlu_proxy)
vorlu_fuzz_target(hls_resolve ENTRY hlsResolveEntry LIBS vorlu_proxy)
vorlu_fuzz_target(source_config ENTRY sourceConfigEntry LIBS vorlu_providers vorlu_catalogue)
vorlu_fuzz_target(sealed_reply ENTRY sealedReplyEntry LIBS vorlu_backend vorlu_providers)
vorlu_fuzz_target(backend_answers ENTRY backendAnswersEntry LIBS vorlu_backend)
vorlu_fuzz_target(backend_records ENTRY backendRecordsEntry LIBS vorlu_models)
vorlu_fuzz_target(catalogue ENTRY catalogueEntry LIBS vorlu_models)
vorlu_fuzz_target(stored_lists ENTRY storedListsEntry LIBS vorlu_stores)
vorlu_fuzz_target(script_modules ENTRY scriptModulesEntry LIBS vorlu_scripting)
vorlu_fuzz_target(script_answers ENTRY scriptAnswersEntry LIBS vorlu_scripting)
vorlu_fuzz_target(dlna ENTRY dlnaEntry LIBS vorlu_casting)
vorlu_fuzz_target(guide ENTRY guideEntry LIBS vorlu_guide)
vorlu_fuzz_target(update_manifest ENTRY updateManifestEntry LIBS vorlu_update_manifest)
