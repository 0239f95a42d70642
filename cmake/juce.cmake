# JUCE from Debian's juce-modules-source, compiled once into a static library
# that the kernel library links privately. Consumers get the module settings
# and include folders (as SYSTEM, so JUCE's own warnings stay quiet).
find_package(JUCE CONFIG REQUIRED)

add_library(kiv_juce STATIC)
target_link_libraries(kiv_juce PRIVATE juce::juce_core juce::juce_events juce::juce_audio_basics)
set(KIV_JUCE_DEFS
  JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0 JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0
  JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_STANDALONE_APPLICATION=1
  JUCE_MODULE_AVAILABLE_juce_core=1 JUCE_MODULE_AVAILABLE_juce_events=1
  JUCE_MODULE_AVAILABLE_juce_audio_basics=1
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)
target_compile_definitions(kiv_juce PUBLIC ${KIV_JUCE_DEFS})
get_target_property(_juce_core_inc juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
target_include_directories(kiv_juce SYSTEM PUBLIC ${_juce_core_inc})
target_compile_options(kiv_juce PRIVATE -w)
set_target_properties(kiv_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
