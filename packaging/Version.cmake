# The version and release date of the game, read from the latest entry of packaging/changelog:
# the one place where a new version is set. Every file that states a version (the Debian package,
# the Windows resources and installer, the page, the AppStream metainfo, the manual page) follows
# IGRA_VERSION; the metainfo's releases follow the changelog's entries. The changelog is read by
# scripts/changelog-version, as the release scripts read it.
# Sets IGRA_VERSION ("1.0"), IGRA_RELEASE_DATE ("2026-12-15") and IGRA_METAINFO_RELEASES (the
# <release> elements of every entry, newest first). Included before project().

set(changelog ${CMAKE_CURRENT_LIST_DIR}/changelog)
set(changelog_reader ${CMAKE_CURRENT_LIST_DIR}/../scripts/changelog-version)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog} ${changelog_reader})

# igra_read_changelog(WHAT VAR): VAR becomes what scripts/changelog-version prints for WHAT
# (--version, --date, --releases); a changelog it cannot read stops the configuration with its
# sentence.
function(igra_read_changelog what var)
    execute_process(COMMAND ${changelog_reader} ${what} ${changelog}
        OUTPUT_VARIABLE text ERROR_VARIABLE error RESULT_VARIABLE status
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${error}")
    endif()
    set(${var} "${text}" PARENT_SCOPE)
endfunction()

igra_read_changelog(--version IGRA_VERSION)
igra_read_changelog(--date IGRA_RELEASE_DATE)
igra_read_changelog(--releases IGRA_METAINFO_RELEASES)
string(STRIP "${IGRA_METAINFO_RELEASES}" IGRA_METAINFO_RELEASES)
