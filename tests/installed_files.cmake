# What `cmake --install` puts in place, below the prefix; the install and the package checks
# both hold the tree to this list.
set(CHRONAK_INSTALLED_FILES
  bin/Chronak
  bin/chronak-stamp
  share/man/man1/Chronak.1.gz
  share/man/man1/chronak-stamp.1.gz
  share/doc/chronak/copyright
  share/doc/chronak/changelog.gz
  share/chronak/Chronak.html
  share/applications/chronak.desktop
  share/kio/servicemenus/chronak.desktop
  "share/chronak/nautilus-scripts/Zeitstempel setzen ..."
  share/chronak/thunar/uca.xml
  share/nemo/actions/chronak.nemo_action
  share/nemo/actions/chronak-nemo-action
  share/metainfo/chronak.metainfo.xml
  share/icons/hicolor/16x16/apps/chronak.png
  share/icons/hicolor/32x32/apps/chronak.png
  share/icons/hicolor/48x48/apps/chronak.png
  share/icons/hicolor/128x128/apps/chronak.png
  share/icons/hicolor/scalable/apps/chronak.svg)
