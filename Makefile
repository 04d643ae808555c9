# The two everyday commands: `make demo` and `make test`. Both set the machine up first.
BUILD_DIR ?= build
ASAN_BUILD_DIR ?= build-asan
TSAN_BUILD_DIR ?= build-tsan
JOBS ?= $(shell nproc)

export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all setup configure build demo test test-asan test-tsan install bench accuracy clean

all: build

setup:
	@bash scripts/setup.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release

configure: setup $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

demo: build
	@bash scripts/demo.sh $(BUILD_DIR)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@if [ -n "$$CI" ]; then $(MAKE) --no-print-directory test-asan; fi

# Unit tests built with AddressSanitizer and UndefinedBehaviorSanitizer (the first report ends the run).
ASAN_TESTS := tamberlo_engine_tests tamberlo_processor_tests tamberlo_editor_tests tamberlo_realtime_tests
test-asan: setup
	@[ -f $(ASAN_BUILD_DIR)/build.ninja ] || cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMBERLO_SANITIZE=address
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS) --target $(ASAN_TESTS)
	cd $(ASAN_BUILD_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --output-on-failure -j $(JOBS) -L 'engine|processor|editor|realtime'

# The tests that run threads against each other, under ThreadSanitizer (a manual run: too slow for CI).
test-tsan: setup
	@[ -f $(TSAN_BUILD_DIR)/build.ninja ] || cmake -S . -B $(TSAN_BUILD_DIR) -G Ninja \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMBERLO_SANITIZE=thread
	cmake --build $(TSAN_BUILD_DIR) -j $(JOBS) --target tamberlo_processor_tests tamberlo_realtime_tests
	cd $(TSAN_BUILD_DIR) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	    ctest --output-on-failure -L 'processor|realtime'

bench: build
	@for b in $(BUILD_DIR)/bench/tamberlo_*_bench; do echo "== $$b"; $$b; done

# The real-drum accuracy benchmark: installs the recorded kit, builds the evaluation set once (cached in
# $(BUILD_DIR)/accuracy-set) and prints the tables. Pass options through, e.g.
#   make accuracy ACCURACY_ARGS="--cases kick-double --modes precise --set sensitivity=70"
accuracy: configure
	@bash scripts/setup-accuracy.sh
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tamberlo-accuracy
	$(BUILD_DIR)/tools/accuracy/tamberlo-accuracy --set-dir $(BUILD_DIR)/accuracy-set --out $(BUILD_DIR)/accuracy \
	    --jobs $(JOBS) $(ACCURACY_ARGS)

install: build
	mkdir -p $(HOME)/.vst3 $(HOME)/.lv2
	rm -rf $(HOME)/.vst3/Tamberlo.vst3 $(HOME)/.lv2/Tamberlo.lv2
	cp -r $(BUILD_DIR)/Tamberlo_artefacts/Release/VST3/Tamberlo.vst3 $(HOME)/.vst3/
	cp -r $(BUILD_DIR)/Tamberlo_artefacts/Release/LV2/Tamberlo.lv2 $(HOME)/.lv2/

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR) $(TSAN_BUILD_DIR)
