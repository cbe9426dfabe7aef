# For test frameworks and users who type "make": the release program through
# the CMake preset, built the same way as by scripts/test (profile and all).
#   make             builds build/x86-64/quelmark
#   make EXE=path    builds it and copies it to path
#   make test        scripts/test: both programs, the sanitizer build, every test
PRESET := x86-64
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
# Without GoogleTest's sources (scripts/deps installs them) the program still
# builds; the tests are left out until they are there.
TESTS := $(if $(wildcard /usr/src/googletest/CMakeLists.txt),ON,OFF)

.PHONY: all test

all:
	cmake --preset $(PRESET) -DQUELMARK_TESTS=$(TESTS)
	cmake --build --preset $(PRESET) --target quelmark -j $(JOBS)
ifneq ($(EXE),)
	mkdir -p "$(dir $(EXE))"
	cp build/$(PRESET)/quelmark "$(EXE)"
endif

test:
	scripts/test
