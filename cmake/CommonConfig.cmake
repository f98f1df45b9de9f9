# Settings every Kestro target shares: warnings and Qt defines.
add_library(kestro_common INTERFACE)
target_compile_definitions(kestro_common INTERFACE
    QT_DISABLE_DEPRECATED_BEFORE=0x060400
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER)
target_compile_options(kestro_common INTERFACE -Wall -Wextra -Wpedantic)
if(KESTRO_WERROR)
    target_compile_options(kestro_common INTERFACE -Werror)
endif()
target_include_directories(kestro_common INTERFACE ${PROJECT_SOURCE_DIR}/src)
