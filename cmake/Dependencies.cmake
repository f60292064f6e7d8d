# Third-party libraries found through pkg-config. Each becomes an imported target
# named PkgConfig::<NAME>; the platform layer is the only code that links them.
pkg_check_modules(POPPLER_QT6 REQUIRED IMPORTED_TARGET poppler-qt6)
pkg_check_modules(QPDF REQUIRED IMPORTED_TARGET libqpdf)
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
pkg_check_modules(GMPP REQUIRED IMPORTED_TARGET GraphicsMagick++)
pkg_check_modules(EXEMPI REQUIRED IMPORTED_TARGET exempi-2.0)
pkg_check_modules(EXIV2 REQUIRED IMPORTED_TARGET exiv2)
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract)
pkg_check_modules(LEPTONICA REQUIRED IMPORTED_TARGET lept)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
# The platform's credential store (the default PDF passwords).
find_package(Qt6Keychain REQUIRED)

# Poppler's core (PDFDoc, SplashOutputDev) renders pages without the Qt interface's copies.
# Its interface changes from release to release, so it is used only at the one release we
# build and test against (Debian's, with libpoppler-private-dev); any other poppler renders
# through poppler-qt6 alone.
set(QRVN_POPPLER_CORE_VERSION 22.12.0 CACHE STRING
    "The poppler release whose core renders pages (any other: poppler-qt6 only)")
pkg_check_modules(POPPLER_CORE QUIET IMPORTED_TARGET poppler)
if(POPPLER_CORE_FOUND AND POPPLER_CORE_VERSION VERSION_EQUAL QRVN_POPPLER_CORE_VERSION
   AND POPPLER_QT6_VERSION VERSION_EQUAL QRVN_POPPLER_CORE_VERSION
   AND EXISTS "${POPPLER_CORE_INCLUDEDIR}/poppler/SplashOutputDev.h")
  set(QRVN_POPPLER_CORE ON)
  message(STATUS "PDF pages render through poppler's core ${POPPLER_CORE_VERSION}")
else()
  set(QRVN_POPPLER_CORE OFF)
  message(STATUS "PDF pages render through poppler-qt6 only: poppler's core is used at "
                 "${QRVN_POPPLER_CORE_VERSION} with its private headers "
                 "(libpoppler-private-dev), found '${POPPLER_CORE_VERSION}'")
endif()
