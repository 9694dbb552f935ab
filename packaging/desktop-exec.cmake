# The Exec value of the menu entry that starts a program by its path. The Desktop Entry
# standard wants a path holding a space or another reserved character in double quotes,
# with " ` $ and \ escaped by a backslash; then, as for any string value, every backslash is
# doubled, and a percent sign is doubled so as not to be taken for a field code.
function(garutoran_desktop_exec out path)
    set(value "${path}")
    if(value MATCHES "[ \t\n\"'\\\\<>~|&;$*?#()`]")
        string(REPLACE "\\" "\\\\" value "${value}")
        string(REPLACE "\"" "\\\"" value "${value}")
        string(REPLACE "`" "\\`" value "${value}")
        string(REPLACE "$" "\\$" value "${value}")
        set(value "\"${value}\"")
    endif()
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "%" "%%" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()
