# SPDX-License-Identifier: GPL-3.0-or-later
# Settings every Kestro target shares: warnings, Qt defines and the sanitizers.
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
# Compiled and linked in alike; a report ends the process, so no test passes over one.
if(KESTRO_SANITIZE)
    set(kestroSanitize -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_compile_options(kestro_common INTERFACE ${kestroSanitize})
    target_link_options(kestro_common INTERFACE ${kestroSanitize})
endif()
# Calls into the C library whose buffer sizes are known are checked at run time, as
# distributions build their packages. It needs an optimised build; the sanitizers
# check more and do not go with it.
if(NOT KESTRO_SANITIZE)
    target_compile_definitions(kestro_common INTERFACE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()
target_include_directories(kestro_common INTERFACE ${PROJECT_SOURCE_DIR}/src)
