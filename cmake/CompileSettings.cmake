# One INTERFACE target carries the compile settings into every target of the project.
add_library(simtrader_compile_settings INTERFACE)
target_compile_features(simtrader_compile_settings INTERFACE cxx_std_20)
target_compile_options(simtrader_compile_settings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
target_compile_definitions(simtrader_compile_settings INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER
)
