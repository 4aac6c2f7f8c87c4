// A caller of the C interface that links Ambry's import library.
#include <gtest/gtest.h>

#include "UtilityLibrary/Ambry.h"

TEST(AmbryImport, SetUpExportsBindThroughTheImportLibrary) {
  EXPECT_EQ(ZelInitialize(), 1);
  EXPECT_EQ(ZelFinalize(), 1);
}
