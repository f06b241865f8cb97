import { describeActions, p1, p2, type ActionCase } from "../../stores/launcher/actionTable";
import { skin } from "../../stores/testFixtures";

const capes = [{ id: "c1", state: "ACTIVE", url: "http://127.0.0.1/c1.png", alias: "Migrator", base64: null }];

const cases: ActionCase[] = [
  {
    action: "fetchWardrobe",
    run: (s) => s.fetchWardrobe(),
    answers: { get_wardrobe: [skin("s2", "red")] },
    failing: "get_wardrobe",
    calls: [["get_wardrobe", {}]],
    after: { wardrobe: [skin("s2", "red")] },
    callsOnFailure: [["get_wardrobe", {}]],
    afterFailure: { wardrobe: [skin("s1", "blue")], lastError: "boom" },
  },
  {
    action: "applySkin",
    run: (s) => s.applySkin("p1", "s1"),
    answers: { apply_skin: null, get_profiles: [p2] },
    failing: "apply_skin",
    calls: [
      ["apply_skin", { profileId: "p1", skinId: "s1" }],
      ["get_profiles", {}],
    ],
    after: { profiles: [p2] },
    callsOnFailure: [["apply_skin", { profileId: "p1", skinId: "s1" }]],
    afterFailure: { profiles: [p1, p2] },
    rejects: true,
  },
  {
    action: "getAccountCapes",
    run: (s) => s.getAccountCapes("p1"),
    answers: { get_account_capes: capes },
    failing: "get_account_capes",
    calls: [["get_account_capes", { profileId: "p1" }]],
    after: {},
    result: capes,
    callsOnFailure: [["get_account_capes", { profileId: "p1" }]],
    afterFailure: {},
    resultOnFailure: [],
  },
  {
    action: "setActiveCape with no cape",
    run: (s) => s.setActiveCape("p1", null),
    answers: { set_active_cape: null },
    failing: "set_active_cape",
    calls: [["set_active_cape", { profileId: "p1", capeId: null }]],
    after: {},
    callsOnFailure: [["set_active_cape", { profileId: "p1", capeId: null }]],
    afterFailure: {},
    rejects: true,
  },
];

describeActions("wardrobe slice actions", cases);
