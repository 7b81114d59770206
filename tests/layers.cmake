# The libraries of this build, each with a header of it and the libraries it links: every pair of
# them is probed both ways (chronak_layer_probes in cmake/layers.cmake).
set(layers
  "chronak_res res/string_table.h"
  "chronak_platform_api platform/api/file_system.h"
  "chronak_platform_testing platform/testing/faulty_file_system.h chronak_platform_api"
  "chronak_platform_exiv2 platform/exiv2/photo_file_bytes.h chronak_platform_api"
  "chronak_ui ui/message_box.h chronak_platform_api chronak_res"
  "chronak_stamp stamp/run.h chronak_platform_api chronak_res chronak_sources"
  "chronak_commands commands/commands.h chronak_stamp chronak_ui"
  "chronak_hyperlink hyperlink/link_launcher.h chronak_platform_api chronak_ui"
  "chronak_dialog_model dialog_model/stamp_dialog_model.h chronak_commands"
  "chronak_sources sources/name_date.h chronak_platform_api")
if(WIN32)
  list(APPEND layers
    "chronak_platform_win32 platform/win32/wide_text.h chronak_platform_api chronak_platform_exiv2"
    "chronak_win32_ui frontend/win32/stamp_dlg.h chronak_dialog_model chronak_hyperlink chronak_platform_win32")
else()
  list(APPEND layers
    "chronak_platform_posix platform/posix/posix_file_system.h chronak_platform_api chronak_platform_exiv2"
    "chronak_cli cli/stamp_cli.h chronak_stamp"
    "chronak_qt_ui frontend/qt/stamp_dlg.h chronak_dialog_model chronak_hyperlink")
endif()
chronak_layer_probes(${layers})
