// Whether the tests run under a sanitizer: g++ tells it by its own macros, clang by
// __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define PRVX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRVX_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define PRVX_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PRVX_THREAD_SANITIZER 1
#endif
#endif
