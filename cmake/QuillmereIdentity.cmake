# The program's desktop id names its desktop entry, icon and metainfo, and the program reports it
# as its desktop file name, so that docks and Wayland compositors can match its window to the
# entry. It is included before the subdirectories.
set(QUILLMERE_APP_ID "example.quillmere.Quillmere")
