# SPDX-License-Identifier: MIT

"""Driving the real program as its users and its session do, for the
Python tests, the benchmarks and the screenshots: a desktop of its own
(desktop), and waits, users, ends and the places in the windows (support).
Found through PYTHONPATH, which CTest and the Makefile set to scripts/."""
