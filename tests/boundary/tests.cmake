# The boundary's command signatures are checked against the app's command table.
orvane_test(boundary DEPS orvane_app)
