# This is the program's desktop id: the name of its desktop entry, icon and metainfo, and the
# desktop file name the program reports, so that docks and Wayland compositors can match its
# window to the entry. It is included before the subdirectories.
set(QUILLMERE_APP_ID "example.quillmere.Quillmere")
