# Where `cmake --install` puts the files, relative to the prefix. The programs find their
# plug-ins, help and registration script from their own folder through these paths, so an
# installation works under any prefix; they are fixed here, not cache variables that could be
# made absolute.
set(QUORBEL_INSTALL_BINDIR bin)
# libtorvane.so, its reg.sh and the frame-hook plug-ins: private to the programs.
set(QUORBEL_INSTALL_PKGLIBDIR lib/quorbel)
# The window's HTML help, kept apart from share/doc, which minimal systems leave out.
set(QUORBEL_INSTALL_PKGDATADIR share/quorbel)
set(QUORBEL_INSTALL_DATADIR share)
set(QUORBEL_INSTALL_MANDIR share/man)
set(QUORBEL_INSTALL_DOCDIR share/doc/quorbel)
# The desktop's name for the window: desktop entry, icon, AppStream component and app id.
set(QUORBEL_APP_ID org.example.quorbel.Quorbel)

# quorbel_install_relative(VAR FROM TO): the installed TO as seen from the installed folder FROM.
function(quorbel_install_relative var from to)
  file(RELATIVE_PATH relative /prefix/${from} /prefix/${to})
  set(${var} ${relative} PARENT_SCOPE)
endfunction()
