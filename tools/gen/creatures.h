#pragma once
// The creature models, for the media set and for previews.
#include "tools/gen/model.h"

namespace mossvale::gen {

Model build_ant_model();
Model build_bug_model();
Model build_ladybird_model();
Model build_spider_model();

}  // namespace mossvale::gen
