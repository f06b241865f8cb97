// What the root hands every view.
export interface ViewProps {
  // Back to the dashboard.
  onBack: () => void;
}
