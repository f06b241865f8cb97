// Typing a query until its 50 hits show in the content browser (Chromium, the test host and a
// fake content service), against the baseline of the same search invoked straight from the
// page. Prints the interface's own share beyond the back end's answer; target: under 100 ms.
//   node bench/content_search.mjs <kelo-testhost>
import { resolve } from "node:path";
import { openView, startWorld, view } from "../frontend/e2e/manage_harness.mjs";

const ROUNDS = 9;
const DEBOUNCE_MS = 350;
const median = (values) =>
	[...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const testhost = process.argv[2];
if (!testhost) {
	console.error("usage: node bench/content_search.mjs <kelo-testhost>");
	process.exit(2);
}

const world = await startWorld(resolve(testhost));
try {
	const { page, origin } = world;
	await page.goto(`${origin}/`);
	await page.evaluate(() =>
		localStorage.setItem("hasCompletedOnboarding", "true"),
	);
	await page.reload();
	await view(page, "dashboard").waitFor();
	await openView(page, "content");
	await view(page, "content").locator("[data-hit]").first().waitFor();

	const typed = [];
	const answers = [];
	const direct = [];
	for (let round = 0; round < ROUNDS; round++) {
		const query = `q${round}`;
		const timing = await page.evaluate(async (query) => {
			const field = document.querySelector("[data-search]");
			const started = performance.now();
			field.value = query;
			field.dispatchEvent(new Event("input", { bubbles: true }));
			await new Promise((resolve, reject) => {
				const check = () => {
					if (
						document.querySelector("[data-hit] .truncate")?.textContent ===
						`${query} result 0`
					)
						resolve();
					else if (performance.now() - started > 20_000)
						reject(new Error("the hits did not show"));
					else requestAnimationFrame(check);
				};
				check();
			});
			const total = performance.now() - started;
			const call = performance
				.getEntriesByType("resource")
				.filter(
					(e) =>
						e.name.includes("/ipc/content_search") && e.startTime >= started,
				)
				.at(-1);
			// The baseline: the same command straight from the page.
			const args = {
				provider: "modrinth",
				kind: "mod",
				query,
				gameVersion: "1.21.1",
				loader: "fabric",
				offset: 0,
				limit: 50,
				sort: "downloads",
			};
			const sent = performance.now();
			await (
				await fetch("/ipc/content_search", {
					method: "POST",
					headers: { "Content-Type": "application/json" },
					body: JSON.stringify(args),
				})
			).json();
			return {
				total,
				answer: call?.duration ?? 0,
				direct: performance.now() - sent,
			};
		}, query);
		typed.push(timing.total);
		answers.push(timing.answer);
		direct.push(timing.direct);
	}
	const interfaceMs = median(typed.map((t, i) => t - DEBOUNCE_MS - answers[i]));
	const baseline = median(direct);
	console.log(
		`typing to 50 hits, median of ${ROUNDS}: ${median(typed).toFixed(0)} ms (debounce ${DEBOUNCE_MS} ms)`,
	);
	console.log(
		`back end's answer: ${median(answers).toFixed(0)} ms; the same command straight from the page: ${baseline.toFixed(0)} ms`,
	);
	console.log(
		`content search: interface ${interfaceMs.toFixed(0)} ms beyond the answer (target < 100 ms); ratio to the direct command ${(interfaceMs / baseline).toFixed(2)}`,
	);
} finally {
	await world.close();
}
