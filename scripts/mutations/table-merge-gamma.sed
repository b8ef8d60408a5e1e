#file deep/bla_table.cpp
# A merge does not carry the first half's γ through the second.
s/(L2 \* first.gamma + second.gamma +/(second.gamma +/
