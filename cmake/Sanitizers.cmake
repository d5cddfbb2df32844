# KVO_SANITIZE builds everything with AddressSanitizer and UndefinedBehaviorSanitizer. Any report ends
# the program with an error, so a test that trips one fails. Qt and the other system libraries are not
# instrumented; their known leaks are listed in cmake/lsan.supp.
option(KVO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

# The environment every test of a sanitizer build runs with (empty otherwise); kvo_add_test adds it.
set(KVO_SANITIZER_ENV "")

if(KVO_SANITIZE)
    set(_kvo_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC 12 miscompiles a call through an array of pointers to virtual member functions
        # ((obj.*steps[i])()) when the bounds check and the signed overflow check are both on: it calls
        # the wrong member or reports a bogus index. AddressSanitizer still catches out-of-bounds access.
        list(APPEND _kvo_sanitize_flags -fno-sanitize=bounds)
        # Its array-bounds warning misreads instrumented code (a checked memcpy from a QByteArray);
        # the normal build keeps the warning.
        list(APPEND _kvo_sanitize_flags -Wno-array-bounds)
    endif()
    add_compile_options(${_kvo_sanitize_flags})
    add_link_options(-fsanitize=address,undefined)
    set(KVO_LSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/cmake/lsan.supp)
    # Programs that a test starts (the deliverables, helper tools) inherit the same options.
    set(KVO_SANITIZER_ENV
        "ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:check_initialization_order=1"
        "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
        "LSAN_OPTIONS=suppressions=${KVO_LSAN_SUPPRESSIONS}:print_suppressions=0")
endif()

# KVO_FUZZ (clang only) instruments everything for libFuzzer and builds the fuzz targets of fuzz/; a
# separate build folder, made with clang, holds it (test.sh: build-fuzz). The targets' own link adds
# the libFuzzer driver.
option(KVO_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(KVO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "KVO_FUZZ needs clang (configure with CC=clang CXX=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
