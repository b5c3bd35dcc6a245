# The update tests build their release packages with libarchive and sign them
# with Debian's minisign tool.
orvane_test(update DEPS PkgConfig::LIBARCHIVE)
