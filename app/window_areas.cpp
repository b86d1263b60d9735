#include "window_areas.h"

#include <algorithm>

namespace nimbrel {

namespace {

constexpr int kFirstWidth = 736;
constexpr int kFirstHeight = 522;
constexpr QRect kFirstDirectoryList(8, 32, 721, 193);
constexpr QRect kFirstFileList(8, 232, 361, 273);
// One pixel narrower than 353, so that its right edge stays inside the window.
constexpr QRect kFirstPages(384, 232, 352, 273);
// The lists at their least: a few rows of the directory list, a column of short names.
constexpr int kLeastDirectoryListHeight = 64;
constexpr int kLeastFileListWidth = 160;

} // namespace

QSize first_client_size() { return {kFirstWidth, kFirstHeight}; }

QSize smallest_client_size()
{
    return {kFirstWidth - (kFirstFileList.width() - kLeastFileListWidth),
            kFirstHeight - (kFirstDirectoryList.height() - kLeastDirectoryListHeight)};
}

WindowAreas window_areas(const QSize& client)
{
    const QSize size = client.expandedTo(smallest_client_size());
    const int wider = size.width() - kFirstWidth;
    const int higher = size.height() - kFirstHeight;
    // Room gained goes two thirds to the file list and a third to the pages, and a third to
    // the directory list and two thirds to the row below it; room lost comes from the file
    // list's width and the directory list's height alone.
    const int file_list_wider = wider >= 0 ? wider * 2 / 3 : wider;
    const int directory_list_higher = higher >= 0 ? higher / 3 : higher;
    const int row_higher = higher - directory_list_higher;

    WindowAreas areas;
    areas.directory_list = kFirstDirectoryList.adjusted(0, 0, wider, directory_list_higher);
    areas.file_list = kFirstFileList.translated(0, directory_list_higher).adjusted(0, 0, file_list_wider, row_higher);
    areas.pages = kFirstPages.translated(file_list_wider, directory_list_higher)
                      .adjusted(0, 0, wider - file_list_wider, row_higher);
    return areas;
}

} // namespace nimbrel
