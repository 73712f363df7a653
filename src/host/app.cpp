#include "host/app.h"

#include "platform/paths.h"

namespace corvane {

CCorvaneApp::CCorvaneApp()
    : dataFolder(platform::DataFolder()), programFolder(platform::ProgramFolder()) {}

}  // namespace corvane
