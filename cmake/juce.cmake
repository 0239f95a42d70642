# JUCE from Debian's juce-modules-source, compiled once into a static library
# that the kernel library links privately. Consumers get the module settings
# and include folders (as SYSTEM, so JUCE's own warnings stay quiet).
find_package(JUCE CONFIG REQUIRED)

add_library(kiv_juce STATIC)
target_link_libraries(kiv_juce PRIVATE juce::juce_core juce::juce_events juce::juce_audio_basics)
set(KIV_JUCE_DEFS
  JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0 JUCE_USE_FLAC=1 JUCE_USE_OGGVORBIS=1
  JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_STANDALONE_APPLICATION=1
  JUCE_MODAL_LOOPS_PERMITTED=1 # nested "run" loops, modal alerts and menus
  JUCE_MODULE_AVAILABLE_juce_core=1 JUCE_MODULE_AVAILABLE_juce_events=1
  JUCE_MODULE_AVAILABLE_juce_audio_basics=1
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)

# The software graphics. Debian's JUCE ships without its bundled image
# codecs, so libpng and libjpeg come from the system.
pkg_check_modules(KIV_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(KIV_JPEG REQUIRED IMPORTED_TARGET libjpeg)
target_link_libraries(kiv_juce PRIVATE juce::juce_graphics)
target_link_libraries(kiv_juce PUBLIC PkgConfig::KIV_PNG PkgConfig::KIV_JPEG)
# GIF files are read with giflib: the toolkit's own GIF reader indexes out of
# its buffers on every file.
find_package(GIF REQUIRED)
target_link_libraries(kiv_juce PUBLIC GIF::GIF)
list(APPEND KIV_JUCE_DEFS
  JUCE_MODULE_AVAILABLE_juce_graphics=1 JUCE_INCLUDE_PNGLIB_CODE=0 JUCE_INCLUDE_JPEGLIB_CODE=0)

target_compile_definitions(kiv_juce PUBLIC ${KIV_JUCE_DEFS})
get_target_property(_juce_core_inc juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
target_include_directories(kiv_juce SYSTEM PUBLIC ${_juce_core_inc})
target_compile_options(kiv_juce PRIVATE -w)
set_target_properties(kiv_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)

# MIDI devices (ALSA sequencer) for the system MIDI driver: built into the same
# static library, so the process holds one copy of JUCE.
target_link_libraries(kiv_juce PRIVATE juce::juce_audio_basics juce::juce_audio_devices)
target_compile_definitions(kiv_juce PUBLIC
  JUCE_MODULE_AVAILABLE_juce_audio_basics=1 JUCE_MODULE_AVAILABLE_juce_audio_devices=1
  JUCE_ALSA=1 JUCE_JACK=0 JUCE_ALSA_MIDI_NAME="Kiv")

# The widget kit: look-and-feels, popup menus, the desktop and command ids.
# Its X11 headers are needed to compile it; libX11 is opened at run time, so
# nothing here needs a display.
target_link_libraries(kiv_juce PRIVATE juce::juce_data_structures juce::juce_gui_basics)
target_compile_definitions(kiv_juce PUBLIC
  JUCE_MODULE_AVAILABLE_juce_data_structures=1 JUCE_MODULE_AVAILABLE_juce_gui_basics=1)

# Audio-file readers and writers: WAV and AIFF built in, FLAC and Ogg Vorbis
# over the system's codec libraries (Debian's JUCE turns its bundled copies off).
target_link_libraries(kiv_juce PRIVATE juce::juce_audio_formats)
pkg_check_modules(KIV_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
target_link_libraries(kiv_juce PUBLIC PkgConfig::KIV_CODECS)
target_compile_definitions(kiv_juce PUBLIC JUCE_MODULE_AVAILABLE_juce_audio_formats=1)

# The extra widgets (the colour selector among them). JUCE_WEB_BROWSER=0
# keeps its web view, and with it GTK and WebKit, out.
target_link_libraries(kiv_juce PRIVATE juce::juce_gui_extra)
target_compile_definitions(kiv_juce PUBLIC JUCE_MODULE_AVAILABLE_juce_gui_extra=1)
