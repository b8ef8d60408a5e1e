#file deep/reference_orbit.cpp
# The double-double points ignore the drift.
s/toDoubleUp(boundUp(drift + lowRounding))/toDoubleUp(boundUp(lowRounding))/
