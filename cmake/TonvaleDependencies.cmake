# SPDX-License-Identifier: GPL-3.0-or-later
# Every dependency comes from Debian's packages (scripts/setup installs them).
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets PrintSupport Network Test)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
# The service requests (window layer only): libcurl, and the OpenSSL it is
# built on, through which a request sees how the TLS connection ended.
find_package(CURL 7.85 REQUIRED)
find_package(OpenSSL REQUIRED)
# zlib for the tests, which build ZIP archives by hand, and for the session
# reader, which finds the end of deflated data whose size a damaged archive
# lost; everything else reaches it through libzip.
find_package(ZLIB REQUIRED)

set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)
