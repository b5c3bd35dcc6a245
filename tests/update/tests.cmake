# The update tests build their release packages with libarchive, sign them
# with Debian's minisign tool and serve them over TLS; the command tests run
# the application over fakes.
orvane_test(update DEPS orvane_fake_app PkgConfig::LIBARCHIVE)
