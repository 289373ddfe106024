// fmtfiles_testutil.h - the fixture of tests that save and open image files
// through the format drivers: the image store's fixture, the drivers
// installed, no Escape key, no removable drive, a budget of `blocks` strip
// blocks, and the files of the private folder.
#pragma once
#include <string>
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmtos.h"
#include "imagestore/vitest_util.h"
#include "platform/findfile.h"

namespace codectest {

inline int NoEscape() { return 0; }
inline int NotRemovable(const char *) { return 0; }

class FmtFilesTest : public vitest::StoreTest {
protected:
    explicit FmtFilesTest(int blocks) : budgetBlocks(blocks) {}
    void SetUp() override {
        StoreTest::SetUp();
        ImageFormatsInit();
        FmtEscapeSeam = NoEscape;
        FmtRemovableSeam = NotRemovable;
        HeapAvailBytes = vitest::Blocks(budgetBlocks);
    }
    void TearDown() override {
        FmtEscapeSeam = FmtOsEscapePressed;
        FmtRemovableSeam = FmtOsIsRemovable;
        FmtVolumeSpaceSeam = FmtOsVolumeSpace;
        ImageFilesThreadEnd();
        StoreTest::TearDown();
    }
    std::string Path(const std::string &name) const { return folder + name; }
    // Files in the private folder, not counting the spill files (a save
    // leaves no temporary file).
    int FileCount() const {
        FindFileData fd;
        int n = 0;
        PvHandle h = FindFileFirst((folder + "*").c_str(), &fd);
        for (bool more = h != nullptr; more; more = FindFileNext(h, &fd))
            n += std::string(fd.ff_name).find("ZMB") == 0 ? 0 : 1;
        if (h)
            FindFileClose(h);
        return n;
    }
private:
    int budgetBlocks;
};

} // namespace codectest
