# The version lives in project(VERSION) and its release date in KX_RELEASE_DATE (YYYY-MM-DD);
# everything that shows them (the programs, the About box, the manual pages, the AppStream
# release) is generated from these two. KX_APP_ID names the desktop entry, the icon and the
# AppStream component (a domain of the KESTRALIX ground-station project, reversed).

set(KX_RELEASE_DATE 2022-11-09)
set(KX_APP_ID net.kestralix.decoder)

if(NOT KX_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "KX_RELEASE_DATE must be YYYY-MM-DD, not ${KX_RELEASE_DATE}")
endif()
set(_kx_year ${CMAKE_MATCH_1})
set(_kx_day ${CMAKE_MATCH_3})
math(EXPR _kx_month_index "${CMAKE_MATCH_2} - 1")
set(_kx_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET _kx_months ${_kx_month_index} _kx_month)
# "09 Nov 2022", as the About box and --version show it.
set(KX_RELEASE_DATE_TEXT "${_kx_day} ${_kx_month} ${_kx_year}")

configure_file(${PROJECT_SOURCE_DIR}/src/config/version.h.in
               ${PROJECT_BINARY_DIR}/generated/config/version.h @ONLY)
