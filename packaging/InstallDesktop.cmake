# Runs at install time, so the desktop entries name the prefix the files really
# land in (`cmake --install --prefix DIR`, or /usr inside the package).
# Set by the caller: QOR_TEMPLATE_DIR, QOR_STAGE_DIR (a folder of this install's own,
# removed afterwards), QOR_BINDIR, QOR_DATADIR.

# An Exec= word: quoted when it holds anything but plain path characters, then
# escaped once more as a desktop-file string.
function(qor_exec_word path out)
  if(path MATCHES "^[A-Za-z0-9/._+-]+$")
    set(${out} "${path}" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "\\" "\\\\" q "${path}")
  string(REPLACE "\"" "\\\"" q "${q}")
  string(REPLACE "`" "\\`" q "${q}")
  string(REPLACE "$" "\\$" q "${q}")
  set(q "\"${q}\"")
  string(REPLACE "\\" "\\\\" q "${q}")
  string(REPLACE "%" "%%" q "${q}")
  set(${out} "${q}" PARENT_SCOPE)
endfunction()

function(qor_string_value text out)
  string(REPLACE "\\" "\\\\" t "${text}")
  set(${out} "${t}" PARENT_SCOPE)
endfunction()

function(qor_absolute dir out)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

qor_absolute("${QOR_BINDIR}" bindir)
qor_absolute("${QOR_DATADIR}" datadir)

qor_exec_word("${bindir}/Qorremote" QOR_EXEC_REMOTE)
qor_exec_word("${bindir}/Tlq" QOR_EXEC_TLQ)
qor_string_value("${bindir}/Qorremote" QOR_TRYEXEC_REMOTE)
qor_string_value("${bindir}/Tlq" QOR_TRYEXEC_TLQ)
# Both programs read qor.ini, tlq.cfg and their manual from the working folder.
qor_string_value("${datadir}/qor/skin" QOR_SKIN_PATH)

file(MAKE_DIRECTORY "${QOR_STAGE_DIR}")
foreach(entry qorremote tlq)
  configure_file("${QOR_TEMPLATE_DIR}/${entry}.desktop.in" "${QOR_STAGE_DIR}/${entry}.desktop" @ONLY)
endforeach()
file(INSTALL "${QOR_STAGE_DIR}/qorremote.desktop" "${QOR_STAGE_DIR}/tlq.desktop"
     DESTINATION "${datadir}/applications")
file(REMOVE_RECURSE "${QOR_STAGE_DIR}")
