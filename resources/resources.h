#pragma once
// The resources embedded in the program: the media archive ("MediaData" 452),
// the asset archive ("MediaData" 481), the music, the dialog pictures, the
// bitmaps and the icon, registered with platform/resources.h when the program
// starts. Their table lives in a library object that only a reference pulls
// into a program: every program that looks resources up calls this once.
namespace mossvale {

void ensure_resources_linked();

}  // namespace mossvale
