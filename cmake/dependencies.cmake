# Every third-party library comes from Debian's packages (see scripts/bootstrap),
# except ONNX Runtime, which bootstrap unpacks into third_party/onnxruntime.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.81 EXACT REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc)
if(ORVANE_TESTS)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
endif()
find_package(simdjson REQUIRED)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(WEBKIT_WEB_EXTENSION REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)
pkg_check_modules(X11LIBS REQUIRED IMPORTED_TARGET x11 xext xi xtst)
# The screen's OpenGL renderer, which decides how the web views draw.
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
# Screenshots: RandR monitors and MIT-SHM reads, JPEG.
pkg_check_modules(X11CAPTURE REQUIRED IMPORTED_TARGET xrandr xext)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(GDK_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
pkg_check_modules(SECCOMP REQUIRED IMPORTED_TARGET libseccomp)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(OPENCC REQUIRED IMPORTED_TARGET opencc)
pkg_check_modules(YAML_CPP REQUIRED IMPORTED_TARGET yaml-cpp)
pkg_check_modules(CMARK REQUIRED IMPORTED_TARGET libcmark)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
# International host names as libcurl looks them up.
pkg_check_modules(IDN2 REQUIRED IMPORTED_TARGET libidn2)

# Boost.Asio: one translation unit per library should not pay for the deprecated
# interfaces; coroutines and the concurrent channel are used as they are.
add_library(orvane_asio INTERFACE)
target_link_libraries(orvane_asio INTERFACE Boost::headers Threads::Threads)
target_compile_definitions(orvane_asio INTERFACE BOOST_ASIO_NO_DEPRECATED BOOST_ASIO_DISABLE_BOOST_COROUTINE)

set(ORVANE_ORT_DIR ${CMAKE_SOURCE_DIR}/third_party/onnxruntime)
if(NOT EXISTS ${ORVANE_ORT_DIR}/lib/libonnxruntime.so)
  message(FATAL_ERROR "ONNX Runtime is missing from ${ORVANE_ORT_DIR}: run scripts/bootstrap")
endif()
add_library(onnxruntime SHARED IMPORTED GLOBAL)
set_target_properties(onnxruntime PROPERTIES
  IMPORTED_LOCATION ${ORVANE_ORT_DIR}/lib/libonnxruntime.so.1
  IMPORTED_SONAME libonnxruntime.so.1
  INTERFACE_INCLUDE_DIRECTORIES ${ORVANE_ORT_DIR}/include)
