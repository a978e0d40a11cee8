import { DataError } from './DataError.mjs';

// What one viewer's scene holds of each capped kind ("nodes", "texel bytes"): its own data and every file merged
// into it count together. A merge counts into a budget of its own over the scene's, and gives back what it counted
// if it fails, so a failed merge leaves the scene's count as it was.
export class LoadBudget {
  #parent;
  #spent = new Map();

  constructor(parent = null) {
    this.#parent = parent;
  }

  // How much of kind the whole scene holds.
  total(kind) {
    let root = this;
    while (root.#parent) root = root.#parent;
    return root.#spent.get(kind) ?? 0;
  }

  // Counts amount more of kind; a DataError, counting nothing, when the scene would hold more than cap.
  spend(kind, amount, cap) {
    if (this.total(kind) + amount > cap) throw new DataError(`the scene holds more than ${cap} ${kind}`);
    for (let budget = this; budget; budget = budget.#parent) budget.#spent.set(kind, (budget.#spent.get(kind) ?? 0) + amount);
  }

  // Gives back to the budgets above what this one counted.
  refund() {
    for (const [kind, amount] of this.#spent) {
      for (let budget = this.#parent; budget; budget = budget.#parent) budget.#spent.set(kind, budget.#spent.get(kind) - amount);
    }
    this.#spent.clear();
  }
}
